#include "support/operator/OperatorServer.h"

#include "support/TestSignIn.h"

// Kept with the test support, not with the server's own files: it sets up the app's session,
// which the demo operator server (made of the same files) has nothing to do with.
void OperatorServer::signInSecondGeneration()
{
    TestSignIn::signInSecondGeneration(serverURL().toString());
}
