#include "MirvakCore/processing/OnDeviceSpeechModel.h"

#include <filesystem>

namespace mirvak {

bool OnDeviceSpeechModel::isModel(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::filesystem::path folder{std::string(path)};
    return folder.filename() == folderName && folder.parent_path().filename() == parentFolderName;
}

} // namespace mirvak
