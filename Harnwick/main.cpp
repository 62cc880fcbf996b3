/*
 * The process entry; all work and the exit status come from harnwickMain.
 */
#include "HarnwickMain.h"

int main(int argc, char* argv[]) {
  return harnwickMain(argc, argv);
}
