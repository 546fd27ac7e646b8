/* A plug-in that lacks two of the three exports, for the loader's test. */
__attribute__((visibility("default"))) void DBSync(void *a, void *b, void *c)
{
    (void)a;
    (void)b;
    (void)c;
}
