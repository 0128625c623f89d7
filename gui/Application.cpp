/*
 * Implements the application object. The program icon is built once in static pixel data. The
 * program path is read from /proc/self/exe. Forms are owned in creation order, and the first one
 * becomes the main form. The message loop blocks in FLTK until the main form stops showing. Each
 * exception message is logged, then passed to the replaceable display or to an FLTK alert.
 */
#include "gui/Application.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gui/Controls.h"
#include "platform/PlatformLog.h"

namespace vx {

namespace {

// The icon: a 32 x 32 picture of a blue triangle breaking into shards on a
// warm ground.
const Fl_RGB_Image& ProgramIcon() {
  constexpr int kSize = 32;
  // Both the pixel array and the image are function statics, so the pixel data stays alive as long
  // as the icon made from it.
  static std::array<unsigned char, kSize * kSize * 4> pixels = [] {
    std::array<unsigned char, kSize * kSize * 4> p{};
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        unsigned char* px = &p[size_t(y * kSize + x) * 4];
        // The triangle: apex at the top centre, base along row 26.
        const bool inTriangle = y >= 4 && y <= 26 && std::abs(2 * x - 31) <= (y - 4) * 27 / 22;
        // The cracks are every 7th anti-diagonal and every 9th diagonal. The +32 keeps x - y + 32
        // between 1 and 63, so the remainder is never negative.
        const bool crack = (x + y) % 7 == 0 || (x - y + 32) % 9 == 0;
        if (inTriangle && !crack) {
          px[0] = 40, px[1] = 70, px[2] = 200;
        } else {
          px[0] = 250, px[1] = 200, px[2] = 120;
        }
        px[3] = 255;
      }
    return p;
  }();
  static const Fl_RGB_Image icon(pixels.data(), kSize, kSize, 4);
  return icon;
}

std::string ReadExeName() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // An unreadable link gives an empty name instead of an error.
  return error ? std::string() : path.string();
}

// The message goes in as the argument of "%s", so percent signs in it are not read as format
// codes.
void ShowMessageBox(const std::string& message) { fl_alert("%s", message.c_str()); }

}  // namespace

TApplication::TApplication() : exeName_(ReadExeName()) {}

TApplication::~TApplication() { DestroyForms(); }

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  // fl_alert boxes, including the default exception display, carry this title.
  fl_message_title_default(title_.c_str());
}

void TApplication::Initialize() {
  Fl_Window::default_icon(&ProgramIcon());
  Fl::scheme("gtk+");
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  // The pointer is taken before the move empties `form`. The form is stored before Create runs, so
  // it is owned even when Create throws.
  TForm* created = form.get();
  forms_.push_back(std::move(form));
  if (!mainForm_) mainForm_ = created;
  created->Create();
}

void TApplication::DestroyForms() noexcept {
  while (!forms_.empty()) forms_.pop_back();
  mainForm_ = nullptr;
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  while (mainForm_->Showing()) Fl::wait(1e20);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  // The function is noexcept, so a failure while formatting, logging or showing the message falls
  // back to a fixed line on stderr.
  try {
    const std::string message = ExceptionMessage(error);
    PlatformLog("Exception: " + message);
    if (display_)
      display_(message);
    else
      ShowMessageBox(message);
  } catch (...) {
    std::fputs("An exception could not be shown.\n", stderr);
  }
}

TExceptionDisplay TApplication::SetExceptionDisplay(TExceptionDisplay display) {
  return std::exchange(display_, std::move(display));
}

TApplication& Application() {
  static TApplication application;
  return application;
}

std::string ExceptionMessage(std::exception_ptr error) {
  try {
    // Rethrowing is the only way to read the exception. std::exception gives its what() text, and
    // anything else gets a fixed text.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace vx
