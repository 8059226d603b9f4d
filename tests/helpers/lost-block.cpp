// Loses a block of memory and ends with 0: in the sanitizer build, the
// leak checker reports the block when the program ends. The launcher's
// test starts it below a shell that ends well, so that the report is the
// only sign of the fault. Never installed.
#include <cstdio>
#include <cstdlib>

namespace {

void* volatile held = nullptr;

// Out of line, so that no register of main keeps the block's address.
[[gnu::noinline]] void loseABlock() {
    held = std::malloc(48);
    held = nullptr;
}

} // namespace

int main() {
    loseABlock();
    std::puts("lost a block");
    return 0;
}
