#ifndef SELVANE_PROPERTYNAME_H
#define SELVANE_PROPERTYNAME_H

#include "CharString.hxx"

class qelProp;

// "device$property" of a property of the library's server.
CharString propertyName(const qelProp* prop);

#endif
