#include "keys/OpenSSHKeyHeader.h"

using namespace Qt::StringLiterals;

bool OpenSSHKeyHeader::isEncrypted() const
{
    return cipherName != "none"_L1 || kdfName != "none"_L1;
}
