#include "engine/loop.h"
#include "engine/platform.h"

int main() {
    StartUp();
    RunWithLargeStack(StartEngine);
    return 0;
}
