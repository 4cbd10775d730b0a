#pragma once

// The app's process, from the moment its libraries are loaded to its end: what app/main.cpp
// starts once it has loaded this library. Main thread only; once per process.
namespace OVAppMain {

// Runs the app (the application object, the window, the event loop) and ends the process with
// its exit code; it does not return. The system's font configuration is being read meanwhile by
// the program that loaded the library; waitForFontConfiguration, when given, returns once it is
// read (the first text laid out waits for it).
[[noreturn]] void run(int argc, char *argv[], void (*waitForFontConfiguration)());

}

// The entry app/main.cpp looks up once it has loaded the library (a C name, found by dlsym).
extern "C" [[noreturn]] void orvanta_run_app(int argc, char *argv[], void (*waitForFontConfiguration)());
