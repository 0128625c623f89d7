// The application object: title, start-up, the forms, the message loop and
// the default display of exceptions that leave an event handler.
//
// Every event that the GUI layer hands to program code (a click, a change,
// a mouse event, a cadencer tick, a form's creation handler) runs inside
// Application().Dispatch: an exception that leaves it is shown by the
// exception display and the loop goes on. The display is one replaceable
// function: a message box by default, a recorder in tests.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx {

class TForm;

// Shows the message of an exception that left an event handler.
using TExceptionDisplay = std::function<void(const std::string& message)>;

class TApplication {
public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  const std::string& Title() const noexcept { return title_; }
  void SetTitle(std::string title);

  // Sets the windows' icon (a small picture of our own) and the look of
  // the controls.
  void Initialize();

  // Creates a form of class T, which runs its creation handler; the first
  // form created becomes the main form. The application owns the form.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    AdoptForm(std::move(form));
  }
  TForm* MainForm() const noexcept { return mainForm_; }
  // Frees every form (the main form last).
  void DestroyForms() noexcept;

  // Shows the main form and runs the message loop until it closes.
  void Run();

  // The program file, as the process was started ("/proc/self/exe" read
  // once); tests may put the program in another folder.
  const std::string& ExeName() const noexcept { return exeName_; }
  void SetExeName(std::string exeName) { exeName_ = std::move(exeName); }

  // Runs `handler`; an exception that leaves it is shown.
  template <class F>
  void Dispatch(F&& handler) noexcept {
    try {
      std::forward<F>(handler)();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
  void HandleException(std::exception_ptr error) noexcept;

  // Replaces the exception display; an empty one restores the message box.
  // Returns the previous display.
  TExceptionDisplay SetExceptionDisplay(TExceptionDisplay display);

private:
  void AdoptForm(std::unique_ptr<TForm> form);

  std::string title_;
  std::string exeName_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  TExceptionDisplay display_;
};

// The process's one application object.
TApplication& Application();

// The text an exception shows: its message.
std::string ExceptionMessage(std::exception_ptr error);

}  // namespace vx
