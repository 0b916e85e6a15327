/*
 * Runs vorn and reports success, since failures end the process inside run().
 */
#include "vorn/run.hpp"

int main()
{
    vorn::run();
    return 0;
}
