// The family of a resolved face without its foundry: where two foundries
// provide a family, Qt names each "Nimbus Sans [urw]", "Nimbus Sans [UKWN]".
#pragma once

#include <QRegularExpression>
#include <QString>

namespace vantrel::test {

inline QString FamilyWithoutFoundry(QString family) {
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    return family.remove(foundry);
}

}  // namespace vantrel::test
