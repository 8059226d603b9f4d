#include "Mirvak/shell/Entry.h"

int main(int argc, char** argv) {
    return mirvak::Entry::run(argc, argv);
}
