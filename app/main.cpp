#include "platform/app.h"
#include "res/resources.h"

int main(int argc, char** argv) {
    AfxSetResourceTable(HushpadResources());
    return AfxWinMain(argc, argv);
}
