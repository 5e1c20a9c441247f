// Writes and reads the settings store from the command line, so that a script can check
// the registry with other tools:
//   registry-probe write <program>          ApplyTo = "2", Count = 7, Name = "Démo" in Settings\ of the program
//   registry-probe read <program> <name>    prints the value as the program reads it
#include "MessageRecorder.h"
#include "ProgramSettings.h"
#include "RegistryStore.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace ticksieve;
    if (argc < 3)
        return 2;
    RegistryStore store;
    test::MessageRecorder messages;
    CProgramSettings settings(store, messages);
    settings.SetRootKey(RootKey::CurrentUser);
    settings.SetRegBase("TickSieve Tests");
    settings.SetProgram(argv[2]);
    settings.SetSection("Settings\\");
    if (std::strcmp(argv[1], "write") == 0) {
        settings.WriteEntry("ApplyTo", "2");
        settings.WriteDWordEntry("Count", 7);
        settings.WriteEntry("Name", "D\xC3\xA9mo");
    } else if (std::strcmp(argv[1], "read") == 0 && argc == 4) {
        std::printf("%s\n", settings.ReadEntry(argv[3], "(default)").c_str());
    } else {
        return 2;
    }
    for (const auto& [caption, text] : messages.Messages)
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return messages.Messages.empty() ? 0 : 1;
}
