#include <cstdio>

int main() {
    std::fprintf(stderr, "vardeno-analyse: not built yet\n");
    return 2;
}
