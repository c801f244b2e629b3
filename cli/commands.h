#pragma once
// tvk-cli: argument parsing and commands. Exit codes: 0 success, 1 device or link failure
// (one line on stderr), 2 usage error.
int tvkCliMain(int argc, char **argv);
