/*
 * Renders into buffer_, a width x height x 4 byte array, through an OSMesa context, with a
 * platform TGLContext on top whose entry points come from OSMesaGetProcAddress. The constructor
 * and MakeCurrent make both current, and the destructor releases the platform context before the
 * native one.
 */
#include "tests/support/OffscreenGL.h"

#include <GL/osmesa.h>

#include <stdexcept>

namespace vxtest {

namespace {
OSMesaContext Native(void* context) { return static_cast<OSMesaContext>(context); }
}  // namespace

TOffscreenGL::TOffscreenGL(int width, int height)
    : width_(width), height_(height), buffer_(std::size_t(width) * std::size_t(height) * 4) {
  native_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!native_) throw std::runtime_error("OSMesaCreateContextExt failed");
  // A constructor that throws runs no destructor, so the native context is destroyed here before
  // throwing.
  if (!OSMesaMakeCurrent(Native(native_), buffer_.data(), GL_UNSIGNED_BYTE, width_, height_)) {
    OSMesaDestroyContext(Native(native_));
    throw std::runtime_error("OSMesaMakeCurrent failed");
  }
  context_ = std::make_unique<vx::TGLContext>([](const char* name) { return OSMesaGetProcAddress(name); });
  context_->Activate();
}

TOffscreenGL::~TOffscreenGL() {
  context_.reset();
  OSMesaDestroyContext(Native(native_));
}

void TOffscreenGL::MakeCurrent() {
  OSMesaMakeCurrent(Native(native_), buffer_.data(), GL_UNSIGNED_BYTE, width_, height_);
  context_->Activate();
}

std::vector<uint8_t> TOffscreenGL::ReadPixels() {
  std::vector<uint8_t> pixels(buffer_.size());
  GL().glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL().glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

TRGBA TOffscreenGL::Pixel(int x, int y) {
  const std::vector<uint8_t> pixels = ReadPixels();
  // Row y counts from the bottom, as glReadPixels returns rows. In a 32-wide buffer, pixel (2, 1)
  // starts at byte (1 * 32 + 2) * 4 = 136.
  const std::size_t at = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

}  // namespace vxtest
