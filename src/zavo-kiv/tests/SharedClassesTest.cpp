/*
 * Loads a separately built module whose exported function throws a kivIOError, and checks that
 * this program's catch clause for kivIOError receives it with its category, code, message and
 * details intact. The module is opened once and kept open for the rest of the program.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kivData.h"
#include "kivIOError.h"

namespace {

// Loaded once for the whole test program: the exception's code lives in the module.
void* loadThrowingModule() {
  static void* const module = ::dlopen(KIV_THROWING_MODULE, RTLD_NOW | RTLD_LOCAL);
  return module;
}

TEST(kivSharedClasses, AModuleBuiltWithoutTheLibraryThrowsTheProgramsIOError) {
  void* module = loadThrowingModule();
  ASSERT_NE(module, nullptr) << ::dlerror();
  auto throwIOError = reinterpret_cast<void (*)()>(::dlsym(module, "throwIOError"));
  ASSERT_NE(throwIOError, nullptr) << ::dlerror();
  // Reaching the failure line means the call returned without throwing.
  try {
    throwIOError();
    ADD_FAILURE() << "nothing thrown";
  } catch (const kivIOError& error) {
    EXPECT_STREQ(error.getCategory(), "device");
    EXPECT_EQ(error.getCode(), 28);
    EXPECT_STREQ(error.getMessage(), "write failed");
    ASSERT_NE(error.getDetails(), nullptr);
    EXPECT_STREQ(error.getDetails()->getString("reason"), "disk full");
  }
}

}  // namespace
