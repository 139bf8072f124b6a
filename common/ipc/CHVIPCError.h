#ifndef CHVIPCERROR_H
#define CHVIPCERROR_H

// Codes of the hand-off segment class: thrown as integers by create and open, returned by the
// lock operations.
enum CHVIPCError {
    CHVIPC_MEMALLOC_FAILURE = -1000,    // create failed for a reason other than the objects
    CHVIPC_NOT_MAPPED = -1001,          // lock or unlock without a mapped Info object
    CHVIPC_NOT_OWNER = -1002,           // unlock by a thread that does not hold the lock
    CHVIPC_LOCK_TIMEOUT = -1003,        // a lock wait gave up: another thread kept the lock
    CHVIPC_SHM_OPEN_NOT_READY = -1004,  // open failed: missing, unfinished or damaged segment
    CHVIPC_NEWALLOC_FAILURE = -1006     // an object could not be created, sized or mapped
};

#endif // CHVIPCERROR_H
