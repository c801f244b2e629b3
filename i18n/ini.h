#pragma once
// A small INI reader that keeps sections in the order they stand in the file (the
// language numbers are the section positions, so they must never be sorted).
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

struct IniSection {
    QString name;
    QList<QPair<QString, QString>> items; // key, decoded value, in file order
    // Case-folded key -> position of its first item, built as the file is read, so that a
    // lookup costs the same in a section of ten items as in one of a hundred thousand.
    QHash<QString, qsizetype> keys;
    void add(const QString &key, const QString &value);
};

struct IniFile {
    QList<IniSection> sections;
    // Which sections keep their items (number 1-based in file order, name); the others keep
    // only their name and place. Empty: every section is kept whole.
    using SectionFilter = std::function<bool(int number, const QString &name)>;
    // Reads a regular file of at most 8 MB (a FIFO, a device or a larger file is refused
    // with the reason in *error, and nothing beyond the limit is ever read); the items of
    // the sections the filter leaves out are skipped unread (start-up needs one language).
    bool read(const QString &path, QString *error = nullptr, const SectionFilter &keep = {});
    void parse(const QString &text, const SectionFilter &keep = {});
    int sectionCount() const { return int(sections.size()); }
    // 1-based, as the language numbers are; null when out of range.
    const IniSection *section(int number) const;
    // The first section of that name (exact), null when there is none.
    const IniSection *section(const QString &name) const;
    // The value of the first item with this key (case-insensitive).
    static bool lookup(const IniSection &s, const QString &key, QString *value);

private:
    QHash<QString, int> m_names; // section name -> index of its first section
};

// Decodes the escapes of an item value: \n, \r, \t, \xHH (a byte of that value) and a
// backslash before any other character, which stands for that character.
QString iniDecodeEscapes(QStringView raw);

// The key of label n: n in four zero-filled digits ("0007"), more digits from 10000 on.
QString iniLabelKey(int n);

// A label table from one section: slot N holds item "%04d" of N, filled from 0 up to the
// first missing item (later slots stay null). The table has one slot per item of the
// section; *count receives that count. Null when memory runs out.
char **iniLabelTable(const IniSection &section, int *count);
