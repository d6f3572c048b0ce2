#include "app/recent_files.h"

#include <string>

namespace vornik {

void TRecentFiles::Add(const QString& name) {
    if (name.isEmpty()) return;
    names_.removeAll(name);
    names_.prepend(name);
    while (names_.size() > kMax) names_.removeLast();
}

void TRecentFiles::Load(const IniFile& ini) {
    names_.clear();
    const long long n = std::min<long long>(ini.ReadInteger("MRURF", "Count", 0), kMax);
    for (long long i = 0; i < n; ++i) {
        const QString name = QString::fromStdString(ini.ReadString("MRURF", "F" + std::to_string(i)));
        if (!name.isEmpty() && !names_.contains(name)) names_ << name;
    }
}

void TRecentFiles::Save(IniFile& ini) const {
    ini.EraseSection("MRURF");
    ini.WriteInteger("MRURF", "Count", names_.size());
    for (int i = 0; i < names_.size(); ++i)
        ini.WriteString("MRURF", "F" + std::to_string(i), names_[i].toStdString());
}

}  // namespace vornik
