// libcef's string list, map and multimap: opaque handles over standard
// containers of CefString, as CEF keeps them.
#include <map>
#include <vector>

#include "include/internal/cef_string.h"
#include "include/internal/cef_string_list.h"
#include "include/internal/cef_string_map.h"
#include "include/internal/cef_string_multimap.h"

namespace {

using StringList = std::vector<CefString>;
using StringMap = std::map<CefString, CefString>;
using StringMultimap = std::multimap<CefString, CefString>;

// The opaque handle is the container's own address and carries no type tag, so a handle must go
// only to the functions of the kind that allocated it.
StringList* List(cef_string_list_t list) {
  return reinterpret_cast<StringList*>(list);
}
StringMap* Map(cef_string_map_t map) {
  return reinterpret_cast<StringMap*>(map);
}
StringMultimap* Multimap(cef_string_multimap_t map) {
  return reinterpret_cast<StringMultimap*>(map);
}

// Copies |from| into the caller's |to|.
int Give(const CefString& from, cef_string_t* to) {
  if (!to)
    return 0;
  // The last argument asks for a copy, so the text in |to| stays valid after the container is
  // changed or freed, and the caller has to clear it.
  return cef_string_set(from.c_str(), from.length(), to, 1);
}

// The |index|th entry of an ordered container, or end().
template <typename Container>
typename Container::const_iterator Nth(const Container& c, size_t index) {
  // The check comes first because advancing past the end is undefined. An empty container gives
  // end() for every index.
  if (index >= c.size())
    return c.end();
  auto it = c.begin();
  // Map iterators move one entry at a time, so the cost grows with |index|, and a loop over all
  // indices is quadratic in the size.
  std::advance(it, static_cast<std::ptrdiff_t>(index));
  return it;
}

}  // namespace

extern "C" {

CEF_EXPORT cef_string_list_t cef_string_list_alloc(void) {
  return reinterpret_cast<cef_string_list_t>(new StringList);
}
CEF_EXPORT size_t cef_string_list_size(cef_string_list_t list) {
  return list ? List(list)->size() : 0;
}
CEF_EXPORT int cef_string_list_value(cef_string_list_t list,
                                     size_t index,
                                     cef_string_t* value) {
  // A null list or an index past the end returns 0 and leaves |value| untouched.
  if (!list || index >= List(list)->size())
    return 0;
  return Give((*List(list))[index], value);
}
CEF_EXPORT void cef_string_list_append(cef_string_list_t list,
                                       const cef_string_t* value) {
  // A null |value| is stored as an empty string, so the list still grows by one and later indices
  // stay in step with the calls.
  if (list)
    List(list)->push_back(value ? CefString(value) : CefString());
}
// Clearing drops the entries but keeps the handle usable; only the free function ends its life.
CEF_EXPORT void cef_string_list_clear(cef_string_list_t list) {
  if (list)
    List(list)->clear();
}
// Deleting null does nothing, so a null handle is accepted here as well.
CEF_EXPORT void cef_string_list_free(cef_string_list_t list) {
  delete List(list);
}
CEF_EXPORT cef_string_list_t cef_string_list_copy(cef_string_list_t list) {
  if (!list)
    return nullptr;
  // The copy has entries of its own and must be freed separately from |list|.
  return reinterpret_cast<cef_string_list_t>(new StringList(*List(list)));
}

CEF_EXPORT cef_string_map_t cef_string_map_alloc(void) {
  return reinterpret_cast<cef_string_map_t>(new StringMap);
}
CEF_EXPORT size_t cef_string_map_size(cef_string_map_t map) {
  return map ? Map(map)->size() : 0;
}
CEF_EXPORT int cef_string_map_find(cef_string_map_t map,
                                   const cef_string_t* key,
                                   cef_string_t* value) {
  if (!map || !key)
    return 0;
  auto it = Map(map)->find(CefString(key));
  // A result of 0 means either that the key is absent or that |value| is null; a key found with an
  // empty value still gives 1.
  return it == Map(map)->end() ? 0 : Give(it->second, value);
}
CEF_EXPORT int cef_string_map_key(cef_string_map_t map,
                                  size_t index,
                                  cef_string_t* key) {
  if (!map)
    return 0;
  // Indices follow the sorted key order, not the order of insertion. After appending b and then a,
  // index 0 is a. An append can therefore shift the index of entries already present.
  auto it = Nth(*Map(map), index);
  return it == Map(map)->end() ? 0 : Give(it->first, key);
}
CEF_EXPORT int cef_string_map_value(cef_string_map_t map,
                                    size_t index,
                                    cef_string_t* value) {
  if (!map)
    return 0;
  // This takes the same position as cef_string_map_key, so one index gives a matching key and
  // value as long as the map is not changed between the two calls.
  auto it = Nth(*Map(map), index);
  return it == Map(map)->end() ? 0 : Give(it->second, value);
}
CEF_EXPORT int cef_string_map_append(cef_string_map_t map,
                                     const cef_string_t* key,
                                     const cef_string_t* value) {
  if (!map || !key)
    return 0;
  // insert() leaves an existing key alone: after k=1 and then k=2 the map still holds 1, and both
  // calls return 1.
  Map(map)->insert({CefString(key), value ? CefString(value) : CefString()});
  return 1;
}
CEF_EXPORT void cef_string_map_clear(cef_string_map_t map) {
  if (map)
    Map(map)->clear();
}
CEF_EXPORT void cef_string_map_free(cef_string_map_t map) {
  delete Map(map);
}

CEF_EXPORT cef_string_multimap_t cef_string_multimap_alloc(void) {
  return reinterpret_cast<cef_string_multimap_t>(new StringMultimap);
}
CEF_EXPORT size_t cef_string_multimap_size(cef_string_multimap_t map) {
  return map ? Multimap(map)->size() : 0;
}
CEF_EXPORT size_t cef_string_multimap_find_count(cef_string_multimap_t map,
                                                 const cef_string_t* key) {
  // The count is the upper bound for the value_index passed to cef_string_multimap_enumerate.
  return map && key ? Multimap(map)->count(CefString(key)) : 0;
}
CEF_EXPORT int cef_string_multimap_enumerate(cef_string_multimap_t map,
                                             const cef_string_t* key,
                                             size_t value_index,
                                             cef_string_t* value) {
  if (!map || !key)
    return 0;
  // Entries with equal keys keep their order of insertion. After k=a and k=b, value_index 0 gives
  // a, 1 gives b, and 2 runs off the range and returns 0.
  auto range = Multimap(map)->equal_range(CefString(key));
  for (size_t i = 0; range.first != range.second; ++range.first, ++i) {
    if (i == value_index)
      return Give(range.first->second, value);
  }
  return 0;
}
CEF_EXPORT int cef_string_multimap_key(cef_string_multimap_t map,
                                       size_t index,
                                       cef_string_t* key) {
  if (!map)
    return 0;
  // The index runs over entries, not over distinct keys, so a key with two values turns up at two
  // neighbouring indices.
  auto it = Nth(*Multimap(map), index);
  return it == Multimap(map)->end() ? 0 : Give(it->first, key);
}
CEF_EXPORT int cef_string_multimap_value(cef_string_multimap_t map,
                                         size_t index,
                                         cef_string_t* value) {
  if (!map)
    return 0;
  auto it = Nth(*Multimap(map), index);
  return it == Multimap(map)->end() ? 0 : Give(it->second, value);
}
CEF_EXPORT int cef_string_multimap_append(cef_string_multimap_t map,
                                          const cef_string_t* key,
                                          const cef_string_t* value) {
  if (!map || !key)
    return 0;
  // Unlike the map, a repeated key adds a further entry, and the same key and value pair may be
  // held more than once.
  Multimap(map)->insert(
      {CefString(key), value ? CefString(value) : CefString()});
  return 1;
}
CEF_EXPORT void cef_string_multimap_clear(cef_string_multimap_t map) {
  if (map)
    Multimap(map)->clear();
}
CEF_EXPORT void cef_string_multimap_free(cef_string_multimap_t map) {
  delete Multimap(map);
}

}  // extern "C"
