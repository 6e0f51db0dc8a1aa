def g():
    pass

class B:
    def h(self):
        pass
