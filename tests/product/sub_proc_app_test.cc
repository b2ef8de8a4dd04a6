/*
 * Checks two things CEF relies on in SubProcApp: a reference count that starts at zero and reports
 * when it falls back there, and an app object that serves as its own render process handler, so
 * that references to the handler keep the app alive.
 */
#include "app/sub_proc_app.h"

#include <gtest/gtest.h>

namespace pelk {

TEST(SubProcAppTest, CountsReferencesAsCefAsks) {
  // Held by a raw pointer so that the count moves just by the calls below; the last Release ends
  // the object's life.
  SubProcApp* app = new SubProcApp();
  EXPECT_FALSE(app->HasAtLeastOneRef());
  EXPECT_FALSE(app->HasOneRef());
  app->AddRef();
  EXPECT_TRUE(app->HasAtLeastOneRef());
  EXPECT_TRUE(app->HasOneRef());
  app->AddRef();
  EXPECT_FALSE(app->HasOneRef());
  EXPECT_FALSE(app->Release());
  EXPECT_TRUE(app->HasOneRef());
  EXPECT_TRUE(app->Release());
}

TEST(SubProcAppTest, IsItsOwnRenderProcessHandler) {
  CefRefPtr<SubProcApp> app(new SubProcApp());
  const CefRawPtr<CefApp> as_app = app.get();
  CefRefPtr<CefRenderProcessHandler> first = app->GetRenderProcessHandler();
  // The handler reference is counted on the app itself, so the app now has two.
  EXPECT_FALSE(app->HasOneRef());
  CefRefPtr<CefRenderProcessHandler> second = as_app->GetRenderProcessHandler();
  EXPECT_EQ(first.get(), second.get());
  // The cast matters: a base class part may lie at another address than the whole object.
  EXPECT_EQ(first.get(), static_cast<CefRenderProcessHandler*>(app.get()));
  first = nullptr;
  second = nullptr;
  EXPECT_TRUE(app->HasOneRef());
  // The rest keeps CEF's defaults.
  EXPECT_EQ(as_app->GetBrowserProcessHandler(), nullptr);
  EXPECT_EQ(as_app->GetResourceBundleHandler(), nullptr);
  EXPECT_EQ(app->GetLoadHandler(), nullptr);
}

}  // namespace pelk
