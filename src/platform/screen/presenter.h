#pragma once
// Presenting: where the screen is shown while the program works (the window). Headless runs have
// none; their screen is read by the dumps.
namespace tavi {

struct Presenter {
  virtual ~Presenter() = default;
  // Shows the screen if it changed since it was last shown and takes in what the operator did
  // meanwhile. Called from inside busy waits, so it is quick and never blocks.
  virtual void present() = 0;
};

}  // namespace tavi
