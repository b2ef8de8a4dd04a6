#include "pelk_hostkit/control_block.h"

#include <atomic>
#include <cstring>

#include "shared_memory.h"

namespace pelk_hostkit {

namespace {

using Layout = pelk_wire::ControlBlock;

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

MappedResult::MappedResult(std::unique_ptr<SharedMemory> memory,
                           uint32_t length)
    : memory_(std::move(memory)), length_(length) {}

MappedResult::~MappedResult() = default;

std::string_view MappedResult::text() const {
  return std::string_view(reinterpret_cast<const char*>(memory_->data()),
                          length_);
}

std::string ControlBlock::NextName() {
  static std::atomic<unsigned> counter{0};
  return "Local\\pelk-cb-" + std::to_string(SharedMemory::CurrentProcessId()) +
         "-" + std::to_string(++counter);
}

std::unique_ptr<ControlBlock> ControlBlock::Create(std::string* error,
                                                   size_t size) {
  auto memory = SharedMemory::Create(NextName(), size, error);
  if (!memory) return nullptr;
  std::memset(memory->data(), 0, memory->size());
  return std::unique_ptr<ControlBlock>(new ControlBlock(std::move(memory)));
}

ControlBlock::ControlBlock(std::unique_ptr<SharedMemory> memory)
    : memory_(std::move(memory)) {}

ControlBlock::~ControlBlock() = default;

const std::string& ControlBlock::name() const { return memory_->name(); }
size_t ControlBlock::size() const { return memory_->size(); }
uint8_t* ControlBlock::data() const { return memory_->data(); }

uint8_t ControlBlock::ReadState() const {
  return std::atomic_ref<uint8_t>(data()[Layout::kStateOffset])
      .load(std::memory_order_acquire);
}

void ControlBlock::WriteState(uint8_t value) {
  std::atomic_ref<uint8_t>(data()[Layout::kStateOffset])
      .store(value, std::memory_order_release);
}

ResultRead ParseResultFields(const uint8_t* block, size_t size) {
  ResultRead read;
  if (size < Layout::kSize) {
    read.error = "control block of " + std::to_string(size) +
                 " bytes has no result fields";
    return read;
  }
  read.length = ReadU32(block + Layout::kResultLengthOffset);
  const char* name =
      reinterpret_cast<const char*>(block + Layout::kResultNameOffset);
  const void* nul = std::memchr(name, '\0', Layout::kResultNameSize);
  if (!nul) {
    read.error = "result name has no NUL within its " +
                 std::to_string(Layout::kResultNameSize) + " bytes";
    return read;
  }
  read.block_name.assign(name, static_cast<const char*>(nul) - name);
  read.has_result = !read.block_name.empty();
  return read;
}

std::unique_ptr<MappedResult> ControlBlock::MapResult(ResultRead* read) const {
  *read = ParseResultFields(data(), size());
  if (!read->ok() || !read->has_result) return nullptr;
  auto result = SharedMemory::OpenForReading(read->block_name, &read->error);
  if (!result) return nullptr;
  // The renderer's name is of no further use once the block is open here;
  // removing it now leaves nothing behind if the renderer dies later.
  SharedMemory::RemoveName(read->block_name);
  if (read->length > result->size()) {
    read->error = "result length " + std::to_string(read->length) +
                  " is beyond the " + std::to_string(result->size()) +
                  "-byte mapping '" + read->block_name + "'";
    return nullptr;
  }
  return std::unique_ptr<MappedResult>(
      new MappedResult(std::move(result), read->length));
}

ResultRead ControlBlock::ReadResult() const {
  ResultRead read;
  std::unique_ptr<MappedResult> mapped = MapResult(&read);
  if (mapped) read.text.assign(mapped->text());
  return read;
}

}  // namespace pelk_hostkit
