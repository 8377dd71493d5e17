// One file of a content download: where it comes from, its checksum and
// kind, where it goes, and its sizes.
#pragma once

#include <cstdint>
#include <string>

struct DLCFileData {
    std::string filename;   // download URL
    std::string checksum;   // SHA-256 of the file, hex
    std::string filetype;   // the entry's "filetype", "DB" for the master database
    std::string localPath;  // full path in the content folder
    int64_t filesize = 0;
    int64_t fullFilesize = 0;

    bool isArchive() const { return localPath.find(".zip") != std::string::npos; }
    bool isManifest() const { return filetype.find("json") != std::string::npos; }
};
