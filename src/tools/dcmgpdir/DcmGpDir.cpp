// Outside DICOMDIR builder of the CD preparation, on DCMTK's DICOMDIR interface (general-purpose CD-R
// profile), with the options of DCMTK's own builder that the console passes:
//
//   dcmgpdir.sys [-q] [+D <DICOMDIR>] [+F <file-set id>] [+r] [+id <folder>] [+I] [-nb] [file or folder ...]
//
// -q quiet (no warnings), +D the DICOMDIR to write (default "DICOMDIR"), +F the file-set identifier,
// +r recurse into folders, +id the folder the references are relative to (default: the current
// folder; with +r and no file named, the whole folder is read), +I invent missing type 1 attributes,
// -nb no backup of an existing DICOMDIR. Files are added in name order; a DICOMDIR file met while
// reading the folder is never added to itself.
// A file whose image the viewer would refuse or show wrong (the integrity check it makes, on every
// frame: pixel data shorter than declared, attributes absent or zero...) is refused, with the damage.
// Exit code 0: every file was added and the DICOMDIR written; 2: the DICOMDIR was written but some
// files were refused (each told on standard error); 1: no DICOMDIR could be written (told on standard
// error even in quiet mode).
#include "viewer/frame/DicomLimits.h"
#include "viewer/frame/ImageIntegrity.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/oflog/oflog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kProgramName = "dcmgpdir.sys";

int Usage(const std::string &problem)
{
    std::fprintf(stderr,
                 "%s: %s\nusage : %s [-q] [+D <DICOMDIR>] [+F <id du CD>] [+r] [+id <dossier>] [+I] [-nb] "
                 "[fichier ou dossier ...]\n",
                 kProgramName, problem.c_str(), kProgramName);
    return 1;
}

bool IsDicomDirName(const fs::path &path)
{
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name == "DICOMDIR" || name == "DICOMDIR.BAK";
}

// The files to add, relative to folder, in name order.
std::vector<std::string> FilesToAdd(const fs::path &folder, const std::vector<std::string> &named, bool recurse,
                                    const fs::path &output, bool quiet)
{
    std::vector<std::string> files;
    std::error_code error;
    const fs::path outputAbsolute = fs::weakly_canonical(output, error);
    auto consider = [&](const fs::path &relative) {
        const fs::path full = folder / relative;
        if (IsDicomDirName(relative) || fs::weakly_canonical(full, error) == outputAbsolute)
            return;
        files.push_back(relative.lexically_normal().generic_string());
    };
    for (const std::string &name : named) {
        const fs::path full = folder / name;
        if (fs::is_directory(full, error)) {
            if (!recurse) {
                if (!quiet)
                    std::fprintf(stderr, "%s: %s est un dossier (+r pour le lire)\n", kProgramName, full.c_str());
                continue;
            }
            std::vector<std::string> found;
            for (fs::recursive_directory_iterator it(full, error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file(error))
                    found.push_back(fs::relative(it->path(), folder, error).generic_string());
            std::sort(found.begin(), found.end());
            for (const std::string &f : found)
                consider(f);
        } else {
            consider(name);
        }
    }
    return files;
}

// The damage of a file's image, or empty; a file that cannot be read is left to the DICOMDIR
// interface, which tells why.
std::string DamagedImage(const fs::path &path)
{
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad())
        return {};
    DcmDataset *dataset = file.getDataset();
    return ImageIntegrity::Check(dataset, dataset->getOriginalXfer(), ImageIntegrity::Frames::Every);
}

} // namespace

int main(int argc, char **argv)
{
    bool quiet = false, recurse = false, invent = false, backup = true;
    std::string output = "DICOMDIR", filesetId = "DCMTK_MEDIA_DEMO", inputFolder;
    std::vector<std::string> named;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-q" || arg == "--quiet") {
            quiet = true;
        } else if (arg == "+r" || arg == "--recurse") {
            recurse = true;
        } else if (arg == "-r" || arg == "--no-recurse") {
            recurse = false;
        } else if (arg == "+I" || arg == "--invent") {
            invent = true;
        } else if (arg == "-nb" || arg == "--no-backup") {
            backup = false;
        } else if ((arg == "+D" || arg == "--output-file") && hasValue) {
            output = argv[++i];
        } else if ((arg == "+F" || arg == "--fileset-id") && hasValue) {
            filesetId = argv[++i];
        } else if ((arg == "+id" || arg == "--input-directory") && hasValue) {
            inputFolder = argv[++i];
        } else if (!arg.empty() && (arg[0] == '+' || (arg[0] == '-' && arg.size() > 1))) {
            return Usage("option inconnue " + arg);
        } else {
            named.push_back(arg);
        }
    }
    if (named.empty()) {
        if (!recurse)
            return Usage("aucun fichier nommé (nommer des fichiers, ou +r pour lire tout le dossier)");
        named.push_back(".");
    }
    const fs::path folder = inputFolder.empty() ? fs::path(".") : fs::path(inputFolder);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "%s: lecture impossible du dossier %s\n", kProgramName, folder.c_str());
        return 1;
    }

    OFLog::configure(quiet ? OFLogger::FATAL_LOG_LEVEL : OFLogger::WARN_LOG_LEVEL);
    DicomDirInterface dicomDir;
    dicomDir.enableInventMode(invent);
    dicomDir.disableBackupMode(backup ? OFTrue : OFFalse);
    OFCondition status = dicomDir.createNewDicomDir(DicomDirInterface::AP_GeneralPurpose, output.c_str(), filesetId.c_str());
    if (status.bad()) {
        std::fprintf(stderr, "%s: création impossible du DICOMDIR %s : %s\n", kProgramName, output.c_str(),
                     DicomLimits::ReasonInFrench(status).c_str());
        return 1;
    }
    const std::string directory = folder.string();
    int refused = 0;
    for (const std::string &file : FilesToAdd(folder, named, recurse, output, quiet)) {
        std::string reason = DamagedImage(folder / file);
        if (reason.empty()) {
            status = dicomDir.addDicomFile(file.c_str(), directory.c_str());
            if (status.bad())
                reason = DicomLimits::ReasonInFrench(status);
        }
        if (!reason.empty()) {
            ++refused;
            std::fprintf(stderr, "%s: %s laissé hors du DICOMDIR : %s\n", kProgramName, file.c_str(), reason.c_str());
        }
    }
    status = dicomDir.writeDicomDir(EET_ExplicitLength, EGL_withoutGL); // as DCMTK's own builder writes it
    if (status.bad()) {
        std::fprintf(stderr, "%s: écriture impossible du DICOMDIR %s : %s\n", kProgramName, output.c_str(),
                     DicomLimits::ReasonInFrench(status).c_str());
        return 1;
    }
    return refused == 0 ? 0 : 2;
}
