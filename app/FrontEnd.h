#pragma once
// What start-up needs of the windows beyond message boxes and the progress view: creating
// them, showing the accounts and the request, titles, and the message loop. The Qt windows
// implement it in a separately loaded module; a run without a display uses the headless one.
#include <memory>
#include <string>

#include "platform/UserInterface.h"
#include "send/RunContext.h"

class TFrontEnd : public TUserInterface {
 public:
  // Creates the main window, the accounts dialog, the help window and the progress window,
  // in this order; the progress window ends up hidden.
  virtual void CreateWindows() = 0;
  // The run's accounts were (re)loaded: refill both account lists; no account is selected afterwards.
  virtual void AccountsLoaded() = 0;
  // The application's title (taskbar) and the main window's title.
  virtual void SetTitles(const std::string& applicationTitle, const std::string& mainWindowTitle) = 0;
  // The run's request (or its log flag) was changed by the core: show it in the controls.
  virtual void RequestChanged() = 0;
  // Interactive mode: shows the main window and runs until it is closed. Returns the exit code.
  virtual int RunMessageLoop() = 0;
  // False for a front end that cannot show the main window (no display).
  virtual bool HasWindows() const { return true; }
  // Whether the run is a batch run (the windows then end the process on an unexpected error).
  virtual bool BatchRun() const { return false; }
};

// Name of the module with the Qt windows, looked for beside the executable, and the
// function it exports: extern "C" TFrontEnd* VqCreateFrontEnd(int* argc, char** argv,
// TRunContext* run). The windows show and edit that run context, which must outlive them.
constexpr const char* kGuiModuleName = "libvelquint-gui.so";
constexpr const char* kGuiFactorySymbol = "VqCreateFrontEnd";
using TFrontEndFactory = TFrontEnd* (*)(int* argc, char** argv, TRunContext* run);
