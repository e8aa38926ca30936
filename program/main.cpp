/*
 * Hands the arguments to run_command_line and exits with its result.
 */
#include "program/command_line.h"

int main(int argc, char** argv)
{
    return debit_credit::run_command_line(argc, argv);
}
