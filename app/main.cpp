#include <cstdio>

int main() {
    std::puts("Dice Court: the game client. Its scenes arrive with the match screen; "
              "this build only checks that the toolchain works.");
    return 0;
}
