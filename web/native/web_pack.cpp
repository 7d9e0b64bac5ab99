/*
 * Turns a request of plain strings into PackOptions, then plans and writes the archive. The
 * edition and level are checked before anything is written, so an unknown one raises with no list
 * or archive made. PlanPack needs the finished options, and WriteArchive needs its plan.
 */
#include "web_pack.h"

#include <fstream>

namespace quarrow::web {

WebPackResult PackInWorker(const WebPackRequest& request) {
    WebPackResult result;
    PackOptions options;
    const std::optional<Edition> edition = WritableEditionKeyed(request.edition);
    if (!edition)
        Raise<EPackError>("unknown edition '" + request.edition + "' (demo, pc-shareware, pc-retail or mac-shareware)");
    options.Edition = *edition;
    options.InputFolder = request.folder;
    options.NameEncoding = request.encoding;
    options.OutputPath = request.output;
    options.Threads = 1;
    options.Progress = request.progress;
    // "store" is no compression level, so it is tested before the lookup by name.
    if (request.level == "store") {
        options.Compress = false;
    } else if (const std::optional<CompressionLevel> level = CompressionLevelNamed(request.level)) {
        options.Level = *level;
    } else {
        Raise<EPackError>("unknown level '" + request.level + "' (store, fastest, fast or best)");
    }
    options.ListPath = request.listPath;
    // The Mac edition goes on with an empty ListPath, and madeList then stays empty too.
    if (options.ListPath.empty() && *edition != Edition::EditionMacShareware) {
        result.madeList = request.madeListFolder + "/" + std::string(NameListFileName(*edition));
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the list before PlanPack is given its path.
        std::ofstream(result.madeList, std::ios::binary) << NameListForFolder(request.folder).Text();
        options.ListPath = result.madeList;
    }
    PackPlan plan = PlanPack(options);
    // The summary's notes are the plan's and the writing's.
    result.summary = WriteArchive(options, plan);
    result.notes = result.summary.Notes;
    return result;
}

}  // namespace quarrow::web
