#include "engine/loop.h"

int main() {
    StartUp();
    StartEngine();
    return 0;
}
