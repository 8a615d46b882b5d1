// The launcher: builds the platform (window or headless) and runs the program on it.
#include <cstdio>

int main() {
  std::puts("tavi: launcher not built yet");
  return 0;
}
