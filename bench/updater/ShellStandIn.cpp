// Stands in for the shell in the updater's benchmark: started with "/start", it ends at once.
int main()
{
    return 0;
}
