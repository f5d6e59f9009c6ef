#pragma once

#include "data_file/data_file.h"

#include <QString>

#include <vector>

class QWidget;

namespace lendlist {

// The words that tell the user which versions a sync tool left beside the data file came into
// the list, with what each added and removed, and where the copies are kept: empty when none
// came in.
QString otherVersionsNotice(const std::vector<DataFile::TakenIn>& takenIn);

// What the data file's load or save has to tell (the versions it took in, and any version it
// took for damage or that removed most of the list), taken from it: empty when nothing.
QString dataFileNotice(DataFile& file);

// A box that tells, where the error box warns: the information icon, one OK button, the
// application title as caption, modal and centred over `owner`. Where memory is too short for a
// box, the text goes to standard error instead.
void showNotice(QWidget* owner, const QString& text);

} // namespace lendlist
