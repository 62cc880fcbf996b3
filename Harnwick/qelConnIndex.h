#ifndef HARNWICK_QELCONNINDEX_H
#define HARNWICK_QELCONNINDEX_H

#include <string>

class qelConn;
class qelDev;

// Look-ups of the lists that grow with the installation: theConn by a
// connection's identity (what makes two connections equal) and by its text
// form, and theDev by device name. The indexes are kept beside the toolkit
// lists, which stay as they are: entries appended to a list are indexed
// before the next look-up, and the end of a registered connection or of a
// device makes the index start again. Caller holds pvssLock.
namespace qelConnIndex {

// Position in theConn of the first connection equal to `conn`, or -1.
int find(const qelConn& conn);
// Position in theConn of the first connection whose text form, with device
// and property, is `text`, or -1.
int findText(const std::string& text);
// The device of that name; added to theDev when missing.
qelDev* device(const char* name);

// A connection of theConn or a device is being destroyed.
void forgetConnections();
void forgetDevices();

}  // namespace qelConnIndex

#endif
