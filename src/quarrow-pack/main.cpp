// quarrow-pack: writes an archive that quarrow extracts back to the files it was made of.
#include <cstdio>
#include <string>
#include <vector>

#include "pack_failure.h"
#include "pack_options.h"
#include "quarrow/pack.h"

// Turns the arguments into options, the options into a plan and the plan into an archive. Exit
// status 0 means success, help or version, 2 a wrong command line and 1 another failure.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        auto parsed = quarrow::ParsePackCommandLine(arguments);
        if (parsed.action == quarrow::ParsedCommandLine::Action::Help) {
            std::fputs(quarrow::kPackHelp, stdout);
            return 0;
        }
        if (parsed.action == quarrow::ParsedCommandLine::Action::Version) {
            std::puts("quarrow-pack " QUARROW_VERSION);
            return 0;
        }
        // Planning comes first because WriteArchive works from the finished plan.
        auto plan = quarrow::PlanEntries(parsed.options);
        auto summary = quarrow::WriteArchive(parsed.options, plan);
        // Notes go to stderr, so stdout carries just the summary line.
        for (const auto& note : summary.Notes) std::fprintf(stderr, "quarrow-pack: note: %s\n", note.c_str());
        std::printf("%s: %zu entries, %zu files, %llu bytes packed into %llu\n", parsed.options.OutputPath.c_str(),
                    summary.Entries, summary.Present, static_cast<unsigned long long>(summary.UnpackedBytes),
                    static_cast<unsigned long long>(summary.ArchiveBytes));
        return 0;
    } catch (const quarrow::EPackUsage& failure) {
        std::fprintf(stderr, "quarrow-pack: %s\n", failure.Message().c_str());
        // EPackUsage derives from Failure, so its handler has to stand before the general one, or
        // usage errors would end with status 1.
        return 2;
    } catch (const quarrow::Failure& failure) {
        std::fprintf(stderr, "quarrow-pack: %s\n", failure.Message().c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quarrow-pack: %s\n", failure.what());
        return 1;
    }
}
