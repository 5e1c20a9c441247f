// Saves scans into a scan library as a second program would: one library object read once, then
// the given number of new scans, each under its own name. Used by the test of two programs saving
// the same library at once. Usage: library-saver FOLDER PREFIX COUNT
#include "ScanLibrary.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    ticksieve::ScanLibrary library(argv[1]);
    // Another saver may be creating the library at this moment: read it again until it reads.
    for (int attempt = 0; !library.Load().Ok; ++attempt)
        if (attempt == 100) {
            std::cerr << library.DamageMessage() << '\n';
            return 1;
        }
    ticksieve::ScreenState screen;
    ticksieve::ConditionRow row;
    row.Sentence = "The RSI is greater than 70";
    screen.Rows = {row};
    screen.GridLines = {row.Sentence};
    screen.FormulaText = "Filter = RSI() > 70;";
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(argv[2]) + std::to_string(i);
        const auto saved =
            library.SaveNewFile(screen, name, 1, "saved by " + std::string(argv[2]), [] { return true; });
        if (!saved.Saved) {
            std::cerr << name << ": " << saved.Error << '\n';
            return 1;
        }
    }
    return 0;
}
