// engine/routine/coroutine_compat.h — the coroutine library types under one name.
//
// The standard <coroutine> header is used where the library has it; the web build's library
// only ships the older <experimental/coroutine> (which its compiler accepts for C++20
// coroutines), so that one is selected there. Routine code names the types through
// engine::co and builds unchanged on both. Owns nothing; depends only on the library.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::co
#endif
