// The program's entry point. The command line is ignored (see runProgram).
#include "app/startup.h"
#include "skin/load_skin.h"

int main(int, char** argv)
{
    return app::runProgram(argv[0], skin::createdHandler);
}
