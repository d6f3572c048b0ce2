#pragma once
// The recent-files list: at most 10 names, newest first, kept in section
// [MRURF] of the configuration file as "Count" and "F0".."F9".
#include <QString>
#include <QStringList>

#include "config/ini_file.h"

namespace vornik {

class TRecentFiles {
public:
    static constexpr int kMax = 10;
    // Puts the name first (an existing entry moves up); the oldest beyond 10 goes.
    void Add(const QString& name);
    const QStringList& Names() const { return names_; }
    void Load(const IniFile& ini);
    void Save(IniFile& ini) const;

private:
    QStringList names_;
};

}  // namespace vornik
