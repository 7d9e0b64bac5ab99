/*
 * Checks the words a Python caller passes for level and edition, and builds the plan that
 * WriteArchive carries out. PackFolder gets its plan from PlanPack, while WriteFiles fills one by
 * hand from the caller's list.
 */
#include "packing.h"

#include <pybind11/pybind11.h>

namespace quarrow::python {

void SetLevel(PackOptions& options, const std::string& level) {
    // A named level leaves Compress as it was, so "fast" after "store" on the same options still
    // stores.
    if (auto named = CompressionLevelNamed(level)) options.Level = *named;
    else if (level == "store") options.Compress = false;
    else
        throw pybind11::value_error("level must be \"fastest\", \"fast\", \"best\" or \"store\", not \"" + level +
                                    "\"");
}

Edition WritableEdition(const std::string& key) {
    if (const std::optional<Edition> edition = WritableEditionKeyed(key)) return *edition;
    // Reached only once the lookup has failed; it just picks a more telling message.
    if (key == EditionKey(Edition::EditionMacRetail))
        throw pybind11::value_error("a Mac retail archive cannot be written: its layout is not known");
    throw pybind11::value_error("unknown edition \"" + key +
                                "\" (demo, pc-shareware, pc-retail or mac-shareware can be written)");
}

PackSummary PackFolder(const PackOptions& options) {
    PackPlan plan = PlanPack(options);
    if (!options.BasePath.empty()) UseBase(options, plan);
    return WriteArchive(options, plan);  // its notes begin with the plan's
}

PackSummary WriteFiles(const PackOptions& options, const std::vector<std::optional<std::string>>& files,
                       const std::vector<std::string>& labels) {
    PackPlan plan;
    // Sized up front so that index i stays the table position: {a, nothing, b} gives three
    // entries, with entry 1 left at its defaults.
    plan.Entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]) continue;
        plan.Entries[i].Present = true;
        plan.Entries[i].Source = *files[i];
        // The list of labels may be shorter than the files; the rest keep the default label.
        if (i < labels.size()) plan.Entries[i].Label = labels[i];
    }
    return WriteArchive(options, plan);
}

}  // namespace quarrow::python
