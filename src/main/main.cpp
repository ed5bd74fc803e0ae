#include "main/app.h"
#include "main/memory_tuning.h"

int main(int, char** argv) {
  lockwren::use_large_page_heap(argv);
  return lockwren::run();
}
