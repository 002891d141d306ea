/*
 * Passes the command line to CPelmoraApp::run and exits with its result.
 */
#include "shell/CPelmoraApp.h"

int main(int argc, char** argv)
{
    return shell::CPelmoraApp::run(argc, argv);
}
