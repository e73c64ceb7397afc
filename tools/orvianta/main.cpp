#include <cstdio>

int main(int argc, char** argv) {
    std::printf("orvianta 0.1.0\n");
    return 0;
}
