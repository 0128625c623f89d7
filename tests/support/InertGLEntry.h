// A GL entry point that does nothing and answers zero, for any signature of
// the entry-point table: `&TInertEntry<decltype(table.glFoo)>::Call`.
#pragma once

#include <GL/gl.h>

#include <type_traits>

namespace vxtest {

template <class Function>
struct TInertEntry;

template <class Result, class... Args>
struct TInertEntry<Result(GLAPIENTRY*)(Args...)> {
  static Result GLAPIENTRY Call(Args...) {
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
};

}  // namespace vxtest
