#include "testsupport.h"
#include <QFile>
#include <stdexcept>

namespace testsupport {

ScratchDir::ScratchDir() : dir_(std::make_unique<QTemporaryDir>())
{
    if (!dir_->isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString freshDatabase(const ScratchDir& dir, const QString& name)
{
    const QString target = dir.file(name);
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(OS_TEMPLATE_DB), target))
        throw std::runtime_error("cannot copy the template database " OS_TEMPLATE_DB);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

QString sourcePath(const QString& relative)
{
    return QStringLiteral(OS_SOURCE_DIR) + QLatin1Char('/') + relative;
}

} // namespace testsupport
