/*
 * Holds the process-wide TGlobal and fills in the firmware record of each board from the program
 * folder. It also picks the newest firmware file in a folder by the version number its name reads
 * as.
 */
#include "Global.h"

#include "Files.h"
#include "Utils.h"

TGlobal* Global = nullptr;

namespace {

FirmwareRecord MakeRecord(const std::string& folder, const std::string& fileName, float version) {
    FirmwareRecord r;
    r.FileName = fileName;
    r.DefaultPath = folder + fileName;
    r.Version = version;
    return r;
}

}  // namespace

TGlobal::TGlobal() {
    // This must come before the records are made, because each DefaultPath is built from this
    // folder.
    FirmwareFolder = ProgramFolder() + NativePath("Driver\\");
    Power = MakeRecord(FirmwareFolder, "Velkran.s19", 1.09f);
    Cpu = MakeRecord(FirmwareFolder, "Morix.s19", 1.14f);
    Qwt = MakeRecord(FirmwareFolder, "QWT482.s19", 2.05f);
    VersionDateText = "Panelwright 2.10 - 19/01/12";
    TitleText = "Panelwright 2.10";
}

std::string FindLatestVersionFile(const std::string& pathMask, float& version) {
    std::string best;
    // Starting at -1 lets any parsed version win over no file. The strict comparison keeps the
    // first file listed on a tie.
    float bestVersion = -1;
    for (const std::string& name : ListFilesByMask(pathMask, false)) {
        const float v = static_cast<float>(TextToFloat(ChangeFileExt(name, "")));
        if (CompareVersions(v, bestVersion) > 0) {
            bestVersion = v;
            best = name;
        }
    }
    version = bestVersion;
    return best;
}
