// Recording OpenGL calls for tests that check call sequences.
//
// TGLRecorder wraps an entry-point table in place: every call made through
// the table afterwards is forwarded to what the table held before and
// logged as one readable line with its arguments, e.g.
//   glEnable(GL_LIGHTING)
//   glVertexPointer(3, GL_FLOAT, 0, <ptr>)
//   glMaterialfv(GL_FRONT, GL_DIFFUSE, [0.8, 0.8, 0.8, 1])
//   glGenBuffers(1, [1])
//   glGetError() -> GL_NO_ERROR
// Pointers to data print as <ptr> (nullptr when null); the raw values are
// kept in each call's args. One recorder may be active at a time.
//
// TRecordingGLContext is a platform context over no OpenGL at all, with a
// recorder attached: calls do nothing except hand out names (1, 2, ... per
// kind of object), report queued errors and name the three extensions the
// drawing code tests. Wrap a real context's table (TOffscreenGL) instead to
// record calls that are also executed.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GLContext.h"
#include "platform/GLEntryPoints.h"

namespace vxtest {

struct TGLArg {
  enum class Kind { Integer, Real, Pointer };
  Kind kind = Kind::Integer;
  int64_t integer = 0;
  double real = 0;
  const void* pointer = nullptr;
};

struct TGLCall {
  std::string name;
  std::string text;
  std::vector<TGLArg> args;
};

// Name of an OpenGL enum value the layer uses, or its hexadecimal value.
std::string GLEnumName(int64_t value);

class TGLRecorder {
public:
  explicit TGLRecorder(vx::TGLEntryPoints& table);
  ~TGLRecorder();
  TGLRecorder(const TGLRecorder&) = delete;
  TGLRecorder& operator=(const TGLRecorder&) = delete;

  const std::vector<TGLCall>& Calls() const noexcept { return calls_; }
  std::vector<std::string> Lines() const;
  // Only the calls of these functions.
  std::vector<std::string> Lines(std::initializer_list<std::string_view> names) const;
  int Count(std::string_view name) const;
  void Clear() noexcept { calls_.clear(); }

  // The calls go here: what the table held before.
  vx::TGLEntryPoints& Target() noexcept { return target_; }

  static TGLRecorder& Active();
  void Record(std::size_t index, std::vector<TGLArg> args, const TGLArg* result);

private:
  vx::TGLEntryPoints& table_;
  vx::TGLEntryPoints target_;
  std::vector<TGLCall> calls_;
};

class TRecordingGLContext {
public:
  TRecordingGLContext();  // made current
  ~TRecordingGLContext();
  TRecordingGLContext(const TRecordingGLContext&) = delete;
  TRecordingGLContext& operator=(const TRecordingGLContext&) = delete;

  vx::TGLContext& Context() noexcept { return *context_; }
  vx::TGLEntryPoints& GL() noexcept { return context_->EntryPoints(); }
  vx::TGLStateCache& StateCache() noexcept { return context_->StateCache(); }
  TGLRecorder& Recorder() noexcept { return *recorder_; }
  std::vector<std::string> Lines() const { return recorder_->Lines(); }
  std::vector<std::string> Lines(std::initializer_list<std::string_view> names) const {
    return recorder_->Lines(names);
  }
  void Clear() noexcept { recorder_->Clear(); }

  // glGetError reports these, oldest first, before GL_NO_ERROR.
  void QueueError(GLenum error) { errors_.push_back(error); }

  // What the fake driver answers; used by its entry points.
  static TRecordingGLContext& Active();
  GLuint NextName(int kind) noexcept { return ++lastNames_[kind]; }
  GLenum PopError() noexcept;

private:
  std::deque<GLenum> errors_;
  GLuint lastNames_[3] = {0, 0, 0};
  std::unique_ptr<vx::TGLContext> context_;
  std::unique_ptr<TGLRecorder> recorder_;
};

}  // namespace vxtest
