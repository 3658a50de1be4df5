// One source, so that the sample library is created.
int sampleValue()
{
    return 1;
}
