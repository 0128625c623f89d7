/*
 * Records OpenGL calls made through an entry-point table and supplies a fake driver to record
 * against. The recorder's constructor copies the table, then overwrites each entry with a
 * generated forwarder. Each forwarder calls the copied entry, then hands the arguments and result
 * to Record. Record formats one readable line from the entry's argument-kind string. The fake
 * driver starts from an inert table and answers only name generation, error queries and strings.
 * The recorder and the fake context are each reached through a file-level pointer, so only one of
 * each may exist at a time; the context builds its recorder after its table and destroys it first.
 */
#include "tests/support/GLRecorder.h"

#include <cstdio>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "tests/support/InertGLEntry.h"

namespace vxtest {

namespace {

// Enum values by name; where two names share a value the first one listed
// is printed.
#define VXTEST_GL_ENUM_NAMES(X)                                                                          \
  X(GL_ZERO) X(GL_ONE)                                                                                   \
  /* capabilities */                                                                                     \
  X(GL_LIGHTING) X(GL_COLOR_MATERIAL) X(GL_CULL_FACE) X(GL_BLEND) X(GL_DEPTH_TEST) X(GL_NORMALIZE)       \
  X(GL_ALPHA_TEST) X(GL_FOG) X(GL_DITHER) X(GL_MULTISAMPLE) X(GL_RESCALE_NORMAL) X(GL_SCISSOR_TEST)      \
  X(GL_STENCIL_TEST) X(GL_POLYGON_OFFSET_FILL) X(GL_LINE_SMOOTH) X(GL_POINT_SMOOTH) X(GL_LINE_STIPPLE)   \
  X(GL_POLYGON_SMOOTH) X(GL_COLOR_LOGIC_OP)                                                              \
  X(GL_LIGHT0) X(GL_LIGHT1) X(GL_LIGHT2) X(GL_LIGHT3) X(GL_LIGHT4) X(GL_LIGHT5) X(GL_LIGHT6) X(GL_LIGHT7) \
  /* textures */                                                                                         \
  X(GL_TEXTURE_1D) X(GL_TEXTURE_2D) X(GL_TEXTURE_3D) X(GL_TEXTURE_CUBE_MAP)                              \
  X(GL_TEXTURE0) X(GL_TEXTURE1) X(GL_TEXTURE2) X(GL_TEXTURE3) X(GL_TEXTURE4) X(GL_TEXTURE5)              \
  X(GL_TEXTURE6) X(GL_TEXTURE7)                                                                          \
  X(GL_TEXTURE_ENV) X(GL_TEXTURE_ENV_MODE) X(GL_MODULATE) X(GL_DECAL) X(GL_REPLACE) X(GL_ADD)            \
  X(GL_TEXTURE_MIN_FILTER) X(GL_TEXTURE_MAG_FILTER) X(GL_TEXTURE_WRAP_S) X(GL_TEXTURE_WRAP_T)            \
  X(GL_LINEAR) X(GL_NEAREST) X(GL_LINEAR_MIPMAP_LINEAR) X(GL_REPEAT) X(GL_CLAMP_TO_EDGE)                 \
  X(GL_RGBA) X(GL_RGB) X(GL_RGBA8) X(GL_UNPACK_ALIGNMENT) X(GL_PACK_ALIGNMENT)                           \
  /* data types and arrays */                                                                            \
  X(GL_BYTE) X(GL_UNSIGNED_BYTE) X(GL_SHORT) X(GL_UNSIGNED_SHORT) X(GL_INT) X(GL_UNSIGNED_INT)           \
  X(GL_FLOAT) X(GL_DOUBLE)                                                                               \
  X(GL_VERTEX_ARRAY) X(GL_NORMAL_ARRAY) X(GL_COLOR_ARRAY) X(GL_TEXTURE_COORD_ARRAY)                      \
  X(GL_ARRAY_BUFFER) X(GL_ELEMENT_ARRAY_BUFFER) X(GL_STATIC_DRAW) X(GL_DYNAMIC_DRAW) X(GL_STREAM_DRAW)   \
  /* materials and lights */                                                                             \
  X(GL_FRONT) X(GL_BACK) X(GL_FRONT_AND_BACK) X(GL_EMISSION) X(GL_AMBIENT) X(GL_DIFFUSE) X(GL_SPECULAR)  \
  X(GL_SHININESS) X(GL_AMBIENT_AND_DIFFUSE) X(GL_POSITION) X(GL_SPOT_DIRECTION) X(GL_SPOT_EXPONENT)      \
  X(GL_SPOT_CUTOFF) X(GL_CONSTANT_ATTENUATION) X(GL_LINEAR_ATTENUATION) X(GL_QUADRATIC_ATTENUATION)      \
  X(GL_LIGHT_MODEL_AMBIENT) X(GL_LIGHT_MODEL_TWO_SIDE) X(GL_LIGHT_MODEL_LOCAL_VIEWER) X(GL_SMOOTH)       \
  X(GL_FLAT) X(GL_CW) X(GL_CCW)                                                                          \
  /* blending */                                                                                         \
  X(GL_SRC_ALPHA) X(GL_ONE_MINUS_SRC_ALPHA) X(GL_SRC_COLOR) X(GL_DST_ALPHA)                              \
  /* lists, matrices, queries */                                                                         \
  X(GL_COMPILE) X(GL_COMPILE_AND_EXECUTE) X(GL_MODELVIEW) X(GL_PROJECTION) X(GL_EXTENSIONS) X(GL_VERSION) \
  X(GL_RENDERER) X(GL_VENDOR) X(GL_FRONT_FACE) X(GL_ACTIVE_TEXTURE) X(GL_CLIENT_ACTIVE_TEXTURE)          \
  X(GL_POINT_SIZE) X(GL_TEXTURE_BINDING_2D) X(GL_VIEWPORT)                                               \
  /* errors */                                                                                           \
  X(GL_INVALID_ENUM) X(GL_INVALID_VALUE) X(GL_INVALID_OPERATION) X(GL_STACK_OVERFLOW)                    \
  X(GL_STACK_UNDERFLOW) X(GL_OUT_OF_MEMORY)

// Built once on first use; emplace leaves an existing key alone, which is how the first name
// listed for a shared value wins.
const std::unordered_map<int64_t, const char*>& EnumNames() {
  static const std::unordered_map<int64_t, const char*> names = [] {
    std::unordered_map<int64_t, const char*> map;
#define VXTEST_ADD_NAME(name) map.emplace(int64_t(name), #name);
    VXTEST_GL_ENUM_NAMES(VXTEST_ADD_NAME)
#undef VXTEST_ADD_NAME
    return map;
  }();
  return names;
}

// Upper-case hex with at least four digits, e.g. 3 gives "0x0003"; a negative value prints as its
// 64-bit two's-complement pattern.
std::string Hex(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
  return text;
}

// %g drops trailing zeros, so 1.0 prints as "1" and 0.8 as "0.8".
std::string Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Reads count GLfloat values from the pointer; the caller must ensure that many exist.
std::string Floats(const void* pointer, int count) {
  if (!pointer) return "nullptr";
  const auto* values = static_cast<const GLfloat*>(pointer);
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += Real(values[i]);
  }
  return text + "]";
}

// Prints object names such as those filled in by glGenBuffers; FormatValue passes as count the
// integer argument that came just before the pointer.
std::string Names(const void* pointer, int64_t count) {
  if (!pointer) return "nullptr";
  const auto* names = static_cast<const GLuint*>(pointer);
  std::string text = "[";
  for (int64_t i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += std::to_string(names[i]);
  }
  return text + "]";
}

// Primitive modes 0 to 9 index the table in order; any other value prints as hex.
std::string PrimitiveName(int64_t mode) {
  static const char* const names[] = {"GL_POINTS",         "GL_LINES",     "GL_LINE_LOOP",      "GL_LINE_STRIP",
                                      "GL_TRIANGLES",      "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS",
                                      "GL_QUAD_STRIP",     "GL_POLYGON"};
  if (mode >= 0 && mode < int64_t(std::size(names))) return names[mode];
  return Hex(mode);
}

// Names each known buffer bit and clears it, e.g. 0x4100 gives "GL_COLOR_BUFFER_BIT |
// GL_DEPTH_BUFFER_BIT".
std::string MaskName(int64_t mask) {
  static const std::pair<int64_t, const char*> bits[] = {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                                                         {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                                                         {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}};
  std::string text;
  for (const auto& [bit, name] : bits) {
    if (mask & bit) {
      if (!text.empty()) text += " | ";
      text += name;
      mask &= ~bit;
    }
  }
  // Bits left without a name are appended in hex, and a mask of 0 prints as "0x0000" because no
  // name matched.
  if (mask || text.empty()) text += (text.empty() ? "" : " | ") + Hex(mask);
  return text;
}

// How many floats a glMaterialfv / glLightfv / glLightModelfv parameter takes.
int ParameterFloatCount(int64_t parameter) {
  switch (parameter) {
    case GL_SHININESS:
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
    case GL_LIGHT_MODEL_TWO_SIDE:
    case GL_LIGHT_MODEL_LOCAL_VIEWER: return 1;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES: return 3;
    // Colours such as GL_DIFFUSE, and GL_POSITION, fall through to four.
    default: return 4;
  }
}

// kind is one character of the entry's argument-kind string; 'v' and 'U' size their arrays from
// the context that FormatCall tracks.
std::string FormatValue(char kind, const TGLArg& arg, int64_t previousInteger, int64_t lastEnum) {
  switch (kind) {
    case 'e':
    // Only a result ('r') of 0 prints as GL_NO_ERROR; an 'e' argument of 0 goes through the enum
    // table, where GL_ZERO is listed first.
    case 'r': return arg.integer == 0 && kind == 'r' ? "GL_NO_ERROR" : GLEnumName(arg.integer);
    case 'm': return PrimitiveName(arg.integer);
    case 'i':
    case 'u': return std::to_string(arg.integer);
    case 'f': return Real(arg.real);
    case 'b': return arg.integer ? "GL_TRUE" : "GL_FALSE";
    case 'k': return MaskName(arg.integer);
    case '2': return Floats(arg.pointer, 2);
    case '3': return Floats(arg.pointer, 3);
    case '4': return Floats(arg.pointer, 4);
    case 'M': return Floats(arg.pointer, 16);
    case 'v': return Floats(arg.pointer, ParameterFloatCount(lastEnum));
    case 'U': return Names(arg.pointer, previousInteger);
    case 's': return arg.pointer ? "<str>" : "nullptr";
    default: return arg.pointer ? "<ptr>" : "nullptr";
  }
}

// Walks the arguments in order, remembering the last integer and the last enum, e.g. after an 'e'
// argument of GL_SPOT_DIRECTION a 'v' argument prints three floats.
std::string FormatCall(const vx::TGLEntryPointInfo& info, const std::vector<TGLArg>& args, const TGLArg* result) {
  std::string text = info.name;
  text += '(';
  int64_t previousInteger = 0;
  int64_t lastEnum = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char kind = info.argKinds[i];
    if (i) text += ", ";
    text += FormatValue(kind, args[i], previousInteger, lastEnum);
    // Updated for every argument, so 'U' always counts from the argument directly before it; a
    // pointer argument leaves 0 here.
    previousInteger = args[i].integer;
    if (kind == 'e') lastEnum = args[i].integer;
  }
  text += ')';
  // The result has no preceding arguments, so it is formatted with both counts at 0.
  if (result) text += " -> " + FormatValue(info.resultKind[0], *result, 0, 0);
  return text;
}

// Sorts a call argument by C++ type: pointers, floating-point values, and everything else
// (integers, enums, booleans) widened to int64_t.
template <class T>
TGLArg ToArg(T value) {
  TGLArg arg;
  if constexpr (std::is_pointer_v<T>) {
    arg.kind = TGLArg::Kind::Pointer;
    arg.pointer = static_cast<const void*>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    arg.kind = TGLArg::Kind::Real;
    arg.real = value;
  } else {
    arg.integer = static_cast<int64_t>(value);
  }
  return arg;
}

// Set by the constructors and cleared by the destructors below; the generated entries and fake
// functions find their objects only through these.
TGLRecorder* activeRecorder = nullptr;
TRecordingGLContext* activeFakeContext = nullptr;

// The recording entry of one function: forward, then log with the result.
template <std::size_t Index, auto Member, class Function>
struct TRecordingEntry;

// One specialization per table entry: Index selects the entry's info for formatting and Member the
// slot in the saved table to forward to.
template <std::size_t Index, auto Member, class Result, class... Args>
struct TRecordingEntry<Index, Member, Result(GLAPIENTRY*)(Args...)> {
  static Result GLAPIENTRY Call(Args... args) {
    TGLRecorder& recorder = TGLRecorder::Active();
    // Forwarding happens before recording, so output arrays such as generated names are printed
    // already filled in.
    if constexpr (std::is_void_v<Result>) {
      (recorder.Target().*Member)(args...);
      recorder.Record(Index, {ToArg(args)...}, nullptr);
    } else {
      Result result = (recorder.Target().*Member)(args...);
      const TGLArg resultArg = ToArg(result);
      recorder.Record(Index, {ToArg(args)...}, &resultArg);
      return result;
    }
  }
};

// Counter 0 holds buffer names, 1 texture names and 2 display-list names, each starting at 1 per
// context.
void GLAPIENTRY FakeGenBuffers(GLsizei count, GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) names[i] = TRecordingGLContext::Active().NextName(0);
}
void GLAPIENTRY FakeGenTextures(GLsizei count, GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) names[i] = TRecordingGLContext::Active().NextName(1);
}
// Consumes count consecutive names and returns the first, e.g. a first glGenLists(3) returns 1 and
// the next list name is 4; a count of 0 still uses one name.
GLuint GLAPIENTRY FakeGenLists(GLsizei count) {
  auto& fake = TRecordingGLContext::Active();
  const GLuint first = fake.NextName(2);
  for (GLsizei i = 1; i < count; ++i) fake.NextName(2);
  return first;
}
GLenum GLAPIENTRY FakeGetError() { return TRecordingGLContext::Active().PopError(); }
// Starts from an all-inert table so every entry is callable, then replaces the few the fake driver
// answers.
vx::TGLEntryPoints FakeEntryPoints() {
  vx::TGLEntryPoints table = InertEntryPointTable();
  table.glGenBuffers = &FakeGenBuffers;
  table.glGenTextures = &FakeGenTextures;
  table.glGenLists = &FakeGenLists;
  table.glGetError = &FakeGetError;
  table.glGetString = &InertGetString;
  // Runs last, once glGetString answers with the inert extension string.
  vx::ReadGLExtensionFlags(table);
  return table;
}

}  // namespace

std::string GLEnumName(int64_t value) {
  const auto& names = EnumNames();
  const auto found = names.find(value);
  return found != names.end() ? found->second : Hex(value);
}

// ---- recorder

TGLRecorder::TGLRecorder(vx::TGLEntryPoints& table) : table_(table), target_(table) {
  // Checked before the table is changed, so a rejected recorder leaves the table untouched.
  if (activeRecorder) throw std::logic_error("Another TGLRecorder is active");
  activeRecorder = this;
// Replaces each entry with its recording forwarder; target_ was copied from the table in the
// member initializer, before any entry changed.
#define VXTEST_RECORD(name, result, params, argKinds, resultKind)                                           \
  table.name = &TRecordingEntry<static_cast<std::size_t>(vx::TGLEntryIndex::name), &vx::TGLEntryPoints::name, \
                                decltype(table.name)>::Call;
  VX_GL_ENTRY_POINTS(VXTEST_RECORD)
#undef VXTEST_RECORD
}

TGLRecorder::~TGLRecorder() {
  // Entries back, flags as the test left them.
  const vx::TGLEntryPoints flags = table_;
  // The flags are saved first because copying target_ back would restore the values they had when
  // recording began.
  table_ = target_;
  table_.ARB_multitexture = flags.ARB_multitexture;
  table_.ARB_vertex_buffer_object = flags.ARB_vertex_buffer_object;
  table_.EXT_compiled_vertex_array = flags.EXT_compiled_vertex_array;
  // Cleared last so another recorder can be created once this one is gone.
  activeRecorder = nullptr;
}

TGLRecorder& TGLRecorder::Active() {
  if (!activeRecorder) throw std::logic_error("No TGLRecorder is active");
  return *activeRecorder;
}

// The info at the index supplies the function name and argument kinds; args are formatted first
// and then moved into the stored call.
void TGLRecorder::Record(std::size_t index, std::vector<TGLArg> args, const TGLArg* result) {
  const vx::TGLEntryPointInfo& info = vx::GLEntryPointInfo(index);
  std::string text = FormatCall(info, args, result);
  calls_.push_back({info.name, std::move(text), std::move(args)});
}

std::vector<std::string> TGLRecorder::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(calls_.size());
  for (const TGLCall& call : calls_) lines.push_back(call.text);
  return lines;
}

// Keeps recording order; a call is added once even if its name appears twice in the list.
std::vector<std::string> TGLRecorder::Lines(std::initializer_list<std::string_view> names) const {
  std::vector<std::string> lines;
  for (const TGLCall& call : calls_) {
    for (std::string_view name : names) {
      if (call.name == name) {
        lines.push_back(call.text);
        break;
      }
    }
  }
  return lines;
}

int TGLRecorder::Count(std::string_view name) const {
  int count = 0;
  for (const TGLCall& call : calls_) count += call.name == name;
  return count;
}

// ---- context over the fake driver

TRecordingGLContext::TRecordingGLContext() {
  // Set before the context is built so the fake entries can reach this object from their first
  // call.
  if (activeFakeContext) throw std::logic_error("Another TRecordingGLContext is active");
  activeFakeContext = this;
  // The recorder wraps the context's own table, so every call through the context is logged and
  // then forwarded to the fake entries.
  context_ = std::make_unique<vx::TGLContext>(FakeEntryPoints());
  recorder_ = std::make_unique<TGLRecorder>(context_->EntryPoints());
  context_->Activate();
}

TRecordingGLContext::~TRecordingGLContext() {
  // The recorder goes first so it restores the table while the context still owns it.
  recorder_.reset();
  context_.reset();
  activeFakeContext = nullptr;
}

TRecordingGLContext& TRecordingGLContext::Active() {
  if (!activeFakeContext) throw std::logic_error("No TRecordingGLContext is active");
  return *activeFakeContext;
}

GLenum TRecordingGLContext::PopError() noexcept {
  if (errors_.empty()) return GL_NO_ERROR;
  const GLenum error = errors_.front();
  errors_.pop_front();
  return error;
}

}  // namespace vxtest
